# Fuzz targets over the core's readers of outside bytes: the book open path, the two
# paste readers, the INI and language readers, Format, and the vCard reader and mapping.
# libFuzzer needs clang while the project may build with another compiler, so the core's
# sources are compiled here by clang, each by its own command (ccache when present), with
# AddressSanitizer and UBSan; every target links the objects it needs. `ctest` runs each for a fixed short time; a
# longer run is the same program with a larger -max_total_time (see README.md).
find_program(QV_CLANGXX NAMES clang++ clang++-14)
if(NOT QV_CLANGXX)
  message(STATUS "clang++ not found: the fuzz tests are left out")
  return()
endif()
find_program(QV_FUZZ_CCACHE ccache)
find_package(Qt6 REQUIRED COMPONENTS Core)

set(qv_fz_dir ${CMAKE_BINARY_DIR}/fuzz-core)
set(qv_fz_qt_includes "$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>")
set(qv_fz_qt_defines "$<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_DEFINITIONS>")
set(qv_fz_flags -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
    -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_CURRENT_LIST_DIR}
    "-DQV_DATA_SOURCE_DIR=\"${QV_DATA_SOURCE_DIR}\""
    "$<$<BOOL:${qv_fz_qt_includes}>:-I$<JOIN:${qv_fz_qt_includes},$<SEMICOLON>-I>>"
    "$<$<BOOL:${qv_fz_qt_defines}>:-D$<JOIN:${qv_fz_qt_defines},$<SEMICOLON>-D>>")

# One object per source, with its header dependencies from clang.
function(qv_fuzz_object source object extra)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${QV_FUZZ_CCACHE} ${QV_CLANGXX} ${qv_fz_flags} ${extra} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Fuzz build (clang): ${source}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
endfunction()

# The core as the targets need it: no widgets, so Qt Core, SQLite and libzip suffice.
set(qv_fz_objects)
foreach(module platform settings streams book export vcard)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${module}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    set(obj ${qv_fz_dir}/${module}/${name}.o)
    qv_fuzz_object(${src} ${obj} -fsanitize=fuzzer-no-link)
    list(APPEND qv_fz_objects ${obj})
  endforeach()
endforeach()
# The one core class with signals.
set(qv_fz_moc ${qv_fz_dir}/moc_RecentList.cpp)
add_custom_command(
  OUTPUT ${qv_fz_moc}
  COMMAND Qt6::moc ${CMAKE_SOURCE_DIR}/src/settings/RecentList.h -o ${qv_fz_moc}
  DEPENDS ${CMAKE_SOURCE_DIR}/src/settings/RecentList.h
  VERBATIM)
qv_fuzz_object(${qv_fz_moc} ${qv_fz_dir}/moc_RecentList.o -fsanitize=fuzzer-no-link)
list(APPEND qv_fz_objects ${qv_fz_dir}/moc_RecentList.o)

set(qv_fz_libs $<TARGET_FILE:Qt6::Core> ${SQLite3_LIBRARIES}
    "$<TARGET_PROPERTY:PkgConfig::LIBZIP,INTERFACE_LINK_LIBRARIES>")

# Working files of the targets go to a memory file system when there is one: saves flush
# to disk, which on a real disk would slow the runs down to a few inputs a second.
if(IS_DIRECTORY /dev/shm)
  set(qv_fz_tmp /dev/shm)
else()
  set(qv_fz_tmp ${qv_fz_dir})
endif()

# name: the target; seconds: the run under ctest; extra: libFuzzer options.
function(qv_fuzz_target name seconds)
  set(main ${CMAKE_CURRENT_LIST_DIR}/Fuzz${name}.cpp)
  string(TOLOWER ${name} lower)
  set(exe ${qv_fz_dir}/fuzz_${lower})
  qv_fuzz_object(${main} ${exe}.o -fsanitize=fuzzer)
  add_custom_command(
    OUTPUT ${exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qv_fz_dir}/corpus-${lower} ${qv_fz_dir}/artifacts-${lower}
    COMMAND ${QV_CLANGXX} -fsanitize=fuzzer,address,undefined ${exe}.o ${qv_fz_objects} ${qv_fz_libs} -o ${exe}
    DEPENDS ${exe}.o ${qv_fz_objects}
    COMMENT "Linking the fuzz target fuzz_${lower}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(fuzz_${lower} ALL DEPENDS ${exe})
  add_test(NAME fuzz_${lower}
    COMMAND ${exe} -max_total_time=${seconds} -timeout=10 -rss_limit_mb=1536 -malloc_limit_mb=1024
            -print_final_stats=1 ${ARGN}
            -artifact_prefix=${qv_fz_dir}/artifacts-${lower}/
            ${qv_fz_dir}/corpus-${lower})
  set_tests_properties(fuzz_${lower} PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TMPDIR=${qv_fz_tmp}")
endfunction()

qv_fuzz_target(Book 12 -max_len=65536)
qv_fuzz_target(Paste 12 -max_len=4096)
qv_fuzz_target(Ini 12 -max_len=8192)
qv_fuzz_target(Format 12 -max_len=1024)
qv_fuzz_target(VCard 12 -max_len=16384 -dict=${CMAKE_CURRENT_LIST_DIR}/FuzzVCard.dict)
# The converter runs as a child process: the target needs it built, and its inputs are as
# large as the smallest real Jet files.
qv_fuzz_target(Jet 12 -max_len=262144)
if(TARGET qvphonebook-convert-jet)
  add_dependencies(fuzz_jet qvphonebook-convert-jet)
endif()
