# The browser build, included by CMakeLists.txt once it has made the libraries from the same
# source lists as every build: the runtime's API and services with the browser's backends
# (platform/web/), linked to WebAssembly with emscripten. Beside it, the same code linked for node
# as the headless autoplay run (blazerun_node, into build/web-node), to compare with native.
# Bullet and mbedtls come prebuilt from BLAZE_WEB_DEPS (tools/web_deps.sh builds them from
# Debian's source packages); the header-only libraries (GLM, nlohmann-json, stb) and the font are
# Debian's own, read from the host.
set(BLAZE_WEB_DEPS "" CACHE PATH "Install prefix of the browser build's Bullet and mbedtls")
# The node build links a Bullet of its own, built for speed (tools/web_deps.sh's prefix-node).
set(BLAZE_WEB_BULLET "" CACHE PATH "Install prefix of the Bullet to link, when not BLAZE_WEB_DEPS's")
if(NOT BLAZE_WEB_BULLET)
  set(BLAZE_WEB_BULLET "${BLAZE_WEB_DEPS}")
endif()
if(NOT EXISTS "${BLAZE_WEB_DEPS}/lib/libmbedcrypto.a" OR NOT EXISTS "${BLAZE_WEB_BULLET}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "BLAZE_WEB_DEPS (and BLAZE_WEB_BULLET) must hold the browser builds of Bullet and mbedtls (run tools/web_deps.sh)")
endif()
find_path(BLAZE_HOST_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
find_file(BLAZE_WEB_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
find_program(BLAZE_FONT_SUBSET pyftsubset NO_CMAKE_FIND_ROOT_PATH)
find_program(BLAZE_NODE node NO_CMAKE_FIND_ROOT_PATH)
if(NOT BLAZE_HOST_HEADERS OR NOT BLAZE_WEB_FONT OR NOT BLAZE_FONT_SUBSET OR NOT BLAZE_NODE)
  message(FATAL_ERROR "the browser build needs Debian's nlohmann-json3-dev, libglm-dev, libstb-dev, fonts-dejavu-core, fonttools and nodejs")
endif()

# The page's font holds only what the renderer draws: the Latin-1 characters (the text of every
# language the game offers; anything else shows as '?'), without hinting or layout tables, which
# the renderer does not read. 15 KB of the font's 700.
set(BLAZE_WEB_FONT_SUBSET ${CMAKE_BINARY_DIR}/font/DejaVuSans-Bold.ttf)
add_custom_command(OUTPUT ${BLAZE_WEB_FONT_SUBSET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/font
  COMMAND ${BLAZE_FONT_SUBSET} ${BLAZE_WEB_FONT} --unicodes=U+0020-007E,U+00A0-00FF --layout-features=
    --no-hinting --desubroutinize --drop-tables+=FFTM --output-file=${BLAZE_WEB_FONT_SUBSET}
  DEPENDS ${BLAZE_WEB_FONT} VERBATIM)
add_custom_target(blaze_web_font DEPENDS ${BLAZE_WEB_FONT_SUBSET})

# Exceptions are off by default in emscripten; the game reports bad files through them. The
# WebAssembly's own exception handling costs nothing until a throw, where the JavaScript kind
# wrapped every call that might throw in a call out to JavaScript and back.
# Link-time optimisation across the game's libraries: calls between its components inline.
# Both reach every target through the runtime library, which all of them link.
target_compile_options(blaze_platform PUBLIC -fwasm-exceptions -flto)
target_link_options(blaze_platform PUBLIC -fwasm-exceptions -flto)
# After the toolchain's own headers, so that only the header-only libraries come from the host.
target_compile_options(blaze_platform PUBLIC -idirafter ${BLAZE_HOST_HEADERS})
target_include_directories(blaze_platform SYSTEM PUBLIC ${BLAZE_WEB_DEPS}/include ${BLAZE_WEB_BULLET}/include/bullet)
target_link_libraries(blaze_platform PUBLIC
  ${BLAZE_WEB_BULLET}/lib/libBulletDynamics.a ${BLAZE_WEB_BULLET}/lib/libBulletCollision.a
  ${BLAZE_WEB_BULLET}/lib/libLinearMath.a ${BLAZE_WEB_DEPS}/lib/libmbedcrypto.a)

# A build folder holds either the page or the node build (BLAZE_WEB_NODE_ONLY; tools/build_web.sh
# makes build/web and build/web-node so). The page is built for its download: every object and its
# link optimised for size. A frame's game step costs tens of microseconds of a 16 ms frame, and
# the page's frames are bound by filling pixels, so the speed that size costs is not seen.
option(BLAZE_WEB_NODE_ONLY "This folder builds the node build only, its objects for speed" OFF)
if(NOT BLAZE_WEB_NODE_ONLY)
  target_compile_options(blaze_platform PUBLIC -Oz)
else()
  # The node build is built for speed, timed against native. Node 16 and later run all three
  # instruction sets; the page keeps the baseline for older phones' browsers.
  set(BLAZE_WEB_NODE_FEATURES -msimd128 -mbulk-memory -mnontrapping-fptoint)
  target_compile_options(blaze_platform PUBLIC ${BLAZE_WEB_NODE_FEATURES})
  target_link_options(blaze_platform PUBLIC ${BLAZE_WEB_NODE_FEATURES})
  # Code that runs only at start or at a level's load (building the scene and its sounds, reading
  # options, level data, replays and the font) is optimised for size: less to compile before the
  # first frame.
  set_source_files_properties(app/scene/game_scene.cpp app/modes/options.cpp app/modes/replay.cpp
    flow/sound_bank.cpp level/level_data.cpp platform/data_tree.cpp platform/font.cpp
    DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -Os)
endif()

add_executable(blazerun platform/web/main.cpp app/web_main.cpp)
set_target_properties(blazerun PROPERTIES SUFFIX ".js")
target_compile_options(blazerun PRIVATE ${BLAZE_WARNINGS})
target_link_libraries(blazerun PRIVATE blaze_app)
target_link_options(blazerun PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0
  # The link optimises for size too (after the build type's -O3).
  -Oz
  # The smaller allocator and runtime: the game allocates at load, never in a frame.
  -sMALLOC=emmalloc -sSUPPORT_LONGJMP=0 -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${BLAZE_WEB_FONT_SUBSET}@/data/DejaVuSans-Bold.ttf")
set_property(TARGET blazerun APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js ${BLAZE_WEB_FONT_SUBSET})
add_dependencies(blazerun blaze_web_font)

# The page and what makes it an installable, offline app.
set(BLAZE_PAGE_FILES "")
foreach(f index.html manifest.webmanifest sw.js icon.svg)
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
  list(APPEND BLAZE_PAGE_FILES ${CMAKE_BINARY_DIR}/${f})
endforeach()
# Brotli and gzip copies of every file the page fetches, for the server to send as they are
# (each build: a copy is made again only where its file is newer).
add_custom_target(blaze_web_compressed ALL
  COMMAND ${BLAZE_NODE} ${CMAKE_SOURCE_DIR}/tools/precompress_web.mjs ${BLAZE_PAGE_FILES}
    ${CMAKE_BINARY_DIR}/blazerun.js ${CMAKE_BINARY_DIR}/blazerun.wasm ${CMAKE_BINARY_DIR}/blazerun.data
  VERBATIM)
add_dependencies(blaze_web_compressed blazerun)

# The headless autoplay run under node, for timing against native and for save folders shared
# with the native build: the machine's own files (NODERAWFS), the desktop's options. Built on
# request (tools/build_web.sh does), into its own folder beside the page's, with a copy of the
# assets beside it (as the desktop build keeps one beside its executable).
if(BLAZE_WEB_NODE_ONLY)
  add_executable(blazerun_node EXCLUDE_FROM_ALL web/node_main.cpp web/node_memcmp.cpp)
  set_target_properties(blazerun_node PROPERTIES SUFFIX ".js" OUTPUT_NAME blazerun
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_options(blazerun_node PRIVATE ${BLAZE_WARNINGS})
  target_link_libraries(blazerun_node PRIVATE blaze_app)
  target_link_options(blazerun_node PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    # Node 18 and later have fetch, which this emscripten would try on a file path: read it instead.
    -sWASM_ASYNC_COMPILATION=0
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node_pre.js"
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/node_sync.js")
  set_property(TARGET blazerun_node APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node_pre.js
    ${CMAKE_SOURCE_DIR}/web/node_sync.js)
  blaze_copy_assets(blaze_node_assets ${CMAKE_BINARY_DIR})
  add_dependencies(blazerun_node blaze_node_assets)
endif()
