# Dear ImGui 1.86 as Debian ships it: one static archive with the core, the
# stdlib helpers, the FreeType builder and the GLFW and OpenGL 3 backends, and
# no CMake config. The archive's own dependencies follow it on the link line
# (Debian links with --as-needed, so they must come after it).
find_library(MORV_IMGUI_ARCHIVE NAMES libimgui.a imgui REQUIRED)
find_path(MORV_IMGUI_INCLUDE imgui.h PATH_SUFFIXES imgui REQUIRED)
find_package(glfw3 3.3 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(Freetype REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

if(NOT TARGET morv::imgui)
  add_library(morv::imgui STATIC IMPORTED)
  set_target_properties(morv::imgui PROPERTIES
    IMPORTED_LOCATION "${MORV_IMGUI_ARCHIVE}"
    INTERFACE_INCLUDE_DIRECTORIES "${MORV_IMGUI_INCLUDE};${MORV_IMGUI_INCLUDE}/backends"
    INTERFACE_LINK_LIBRARIES "PkgConfig::STB;glfw;OpenGL::GL;Freetype::Freetype")
endif()
