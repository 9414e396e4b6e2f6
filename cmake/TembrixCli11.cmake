# CLI11, the command-line programs' argument parser: Debian's header-only
# libcli11-dev. Its headers are copied into the build tree so that a cross
# build can use them without /usr/include (whose C library headers are the
# host's) on its include path.
find_path(TEMBRIX_CLI11_DIR CLI/CLI.hpp
    PATHS /usr/include /usr/local/include
    NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
set(_tembrix_cli11_copy ${PROJECT_BINARY_DIR}/third-party/cli11)
file(COPY ${TEMBRIX_CLI11_DIR}/CLI DESTINATION ${_tembrix_cli11_copy})
add_library(tembrix_cli11 INTERFACE)
# A system include: its warnings are not ours.
target_include_directories(tembrix_cli11 SYSTEM INTERFACE ${_tembrix_cli11_copy})
