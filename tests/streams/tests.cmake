# Extra set-up of the streams tests: the model checker of Qt Test, the generated
# picture lists the tests read, and the fuzz target.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET test_streams)
  target_link_libraries(test_streams PRIVATE Qt6::Test)
  if(TARGET qv_picture_lists)
    add_dependencies(test_streams qv_picture_lists)
  endif()
endif()

# The fuzz target: libFuzzer needs clang, while the project may build with another
# compiler, so it is compiled by its own command with clang, from the streams sources
# and the system's Qt Core. Built with the rest (target fuzz_streams); `ctest` runs it
# for a fixed 20 seconds with AddressSanitizer (leaks included) and UBSan.
find_program(QV_CLANGXX NAMES clang++ clang++-14)
if(NOT QV_CLANGXX)
  message(STATUS "clang++ not found: the streams fuzz test is left out")
  return()
endif()

file(GLOB qv_fuzz_stream_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/streams/*.cpp)
file(GLOB qv_fuzz_stream_hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/streams/*.h ${CMAKE_SOURCE_DIR}/src/platform/*.h)
set(qv_fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
set(qv_fuzz_exe ${qv_fuzz_dir}/fuzz_streams)
set(qv_qt_includes "$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>")
set(qv_qt_defines "$<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_DEFINITIONS>")

add_custom_command(
  OUTPUT ${qv_fuzz_exe}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${qv_fuzz_dir}/corpus ${qv_fuzz_dir}/artifacts
  COMMAND ${QV_CLANGXX} -std=c++20 -g -O1 -fPIC
          -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -I${CMAKE_SOURCE_DIR}/src
          "$<$<BOOL:${qv_qt_includes}>:-I$<JOIN:${qv_qt_includes},;-I>>"
          "$<$<BOOL:${qv_qt_defines}>:-D$<JOIN:${qv_qt_defines},;-D>>"
          ${qv_fuzz_stream_srcs} ${CMAKE_CURRENT_LIST_DIR}/fuzz/FuzzStreams.cpp
          $<TARGET_FILE:Qt6::Core>
          -o ${qv_fuzz_exe}
  DEPENDS ${qv_fuzz_stream_srcs} ${qv_fuzz_stream_hdrs} ${CMAKE_CURRENT_LIST_DIR}/fuzz/FuzzStreams.cpp
  COMMENT "Building the streams fuzz target with clang"
  COMMAND_EXPAND_LISTS
  VERBATIM)
add_custom_target(fuzz_streams ALL DEPENDS ${qv_fuzz_exe})

add_test(NAME fuzz_streams
  COMMAND ${qv_fuzz_exe}
          -max_total_time=20 -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=512 -max_len=4096
          -print_final_stats=1
          -dict=${CMAKE_CURRENT_LIST_DIR}/fuzz/streams.dict
          -artifact_prefix=${qv_fuzz_dir}/artifacts/
          ${qv_fuzz_dir}/corpus ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus)
set_tests_properties(fuzz_streams PROPERTIES
  TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
