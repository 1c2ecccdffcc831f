# The desktop executable: GTK 3 + WebKitGTK 4.1 shell, the page built and embedded.
find_package(PkgConfig REQUIRED)

# The core serves the embedded page from its brotli streams (and tests build such streams).
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
target_link_libraries(montavo_core PUBLIC PkgConfig::BROTLI)

if(NOT MONTAVO_SHELL)
  return()
endif()

pkg_check_modules(SHELL_DEPS REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)
pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0 glib-2.0)
find_program(MONTAVO_FFMPEG ffmpeg REQUIRED)
find_program(MONTAVO_FFPROBE ffprobe REQUIRED)

# Build-time generator of the asset table (runs on the build machine).
add_executable(embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::PIXBUF)

# The page is rebuilt whenever anything under ui/ that feeds its build changes: its sources,
# the entry document, the packages, every tsconfig (the build type-checks with
# tsconfig.build.json), the tool configurations and the environment files Vite reads. Globbed,
# so a configuration file added later is picked up too.
set(MONTAVO_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
file(GLOB_RECURSE MONTAVO_UI_INPUTS CONFIGURE_DEPENDS
  ${MONTAVO_UI_DIR}/src/* ${MONTAVO_UI_DIR}/public/*)
file(GLOB MONTAVO_UI_CONFIG CONFIGURE_DEPENDS
  ${MONTAVO_UI_DIR}/index.html ${MONTAVO_UI_DIR}/package.json ${MONTAVO_UI_DIR}/package-lock.json
  ${MONTAVO_UI_DIR}/tsconfig*.json ${MONTAVO_UI_DIR}/*.config.js ${MONTAVO_UI_DIR}/*.config.cjs
  ${MONTAVO_UI_DIR}/*.config.mjs ${MONTAVO_UI_DIR}/*.config.ts ${MONTAVO_UI_DIR}/.browserslistrc
  ${MONTAVO_UI_DIR}/.env ${MONTAVO_UI_DIR}/.env.production ${MONTAVO_UI_DIR}/.env.local
  ${MONTAVO_UI_DIR}/.env.production.local)
list(APPEND MONTAVO_UI_INPUTS ${MONTAVO_UI_CONFIG})
list(FILTER MONTAVO_UI_INPUTS EXCLUDE REGEX "\\.(test|spec)\\.[jt]sx?$|/src/test/")

set(MONTAVO_UI_OUT ${CMAKE_BINARY_DIR}/ui-dist)
set(MONTAVO_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)
add_custom_command(
  OUTPUT ${MONTAVO_UI_STAMP}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/build_ui ${MONTAVO_UI_DIR} ${MONTAVO_UI_OUT} ${MONTAVO_UI_STAMP}
  DEPENDS ${MONTAVO_UI_INPUTS} ${CMAKE_SOURCE_DIR}/tools/build_ui
  COMMENT "Building the page (ui/)"
  USES_TERMINAL VERBATIM)

set(MONTAVO_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${MONTAVO_ASSETS_CPP}
  COMMAND embed_assets ${MONTAVO_UI_OUT} ${CMAKE_SOURCE_DIR}/icons/32x32.png ${MONTAVO_ASSETS_CPP}
  DEPENDS embed_assets ${MONTAVO_UI_STAMP} ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Embedding the page's files"
  VERBATIM)

file(GLOB MONTAVO_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
add_executable(montavo
  ${CMAKE_SOURCE_DIR}/src/main.cpp
  ${CMAKE_SOURCE_DIR}/src/app.cpp
  ${CMAKE_SOURCE_DIR}/src/context.cpp
  ${MONTAVO_SHELL_SOURCES}
  ${MONTAVO_ASSETS_CPP})
target_link_libraries(montavo PRIVATE montavo_core PkgConfig::SHELL_DEPS)
set_target_properties(montavo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# A fresh build finds the system's tools beside the executable, as a package would hold them.
add_custom_command(TARGET montavo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${MONTAVO_FFMPEG} ${CMAKE_BINARY_DIR}/ffmpeg
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${MONTAVO_FFPROBE} ${CMAKE_BINARY_DIR}/ffprobe
  VERBATIM)
