# The fuzz build's settings (VELLORUM_FUZZ, configured with clang by
# scripts/fuzz.sh): AddressSanitizer and UndefinedBehaviorSanitizer over
# everything, libFuzzer's coverage on the code that reads the files (set in
# fuzz/), and the system's libxmp and libpng as in the native build.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ (scripts/fuzz.sh does)")
endif()
set(VELLORUM_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(-g -O1 ${VELLORUM_FUZZ_SANITIZERS})
add_link_options(${VELLORUM_FUZZ_SANITIZERS})
pkg_check_modules(XMP REQUIRED IMPORTED_TARGET libxmp)
# The report folder's reader reads its pictures with libpng.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
set(VELLORUM_XMP PkgConfig::XMP)
set(VELLORUM_THREADS Threads::Threads)
