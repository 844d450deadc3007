// The scene assembly lives in app/; this file keeps the library non-empty until it lands.
namespace app_placeholder {}
