// blazerun on the desktop: the app with the command line.
#include "platform/app_entry.h"

int main(int argc, char** argv) { return platform::AppMain(argc, argv); }
