# Settings every target of ours shares: the language level, the warnings and,
# in the test build, the sanitizers.

# Compiles go through ccache when it is installed (and no launcher is chosen
# already): a build again in the same folder reuses the objects an earlier
# build of the same sources left in the cache. Paths on the command line are
# taken relative to the source folder, but a unity batch names each of its
# sources by its absolute path, so a clone in another folder misses the cache
# for nearly every compile (CI's clone starts with an empty cache anyway). In
# depend mode it takes the headers a compile read from the compiler's own
# dependency file (-MD, as Ninja asks) instead of running the preprocessor
# first: a compile it does not have yet costs it a tenth less.
if(NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
    find_program(BM_CCACHE ccache)
    if(BM_CCACHE)
        # The sloppiness lets ccache keep the compiles that read a
        # precompiled header (made moments before them).
        set(bm_launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${BM_CCACHE})
        set(CMAKE_C_COMPILER_LAUNCHER ${bm_launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${bm_launcher})
    endif()
endif()

# The test build (CMakePresets.json) is compiled by clang: with both
# sanitizers it compiles a test file in under half of GCC 12's time (a file
# of the game program's tests: 14 s against 31 s), and the test build as a
# whole in about a third. GCC 12 still builds the game for play, the
# optimised check with its tests, and the Windows programs.
if(BM_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # The programs are linked at a fixed address: a position-independent one
    # spends half its start applying relocations to the sanitizers' tables
    # (about 1.8 million in a test program), and ctest starts a program for
    # every test of the programs that walk the game's screens.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
    # The sanitized programs are large (about 90 MB a test program); lld
    # links one in about half the default linker's time, where it is
    # installed (scripts/install-deps.sh).
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld BM_HAVE_LLD)
    if(BM_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# The libFuzzer targets are built in the test build, from its sanitized
# libraries: those carry libFuzzer's coverage counters as well (a program
# that is not a fuzzer leaves them unread, but they cost the tests time: see
# bm_add_library), so the targets need no build of their own.
if(BM_FUZZ AND (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT BM_SANITIZE))
    message(FATAL_ERROR "The fuzz targets need clang and the sanitizers, as the test build has them: cmake --preset test")
endif()

function(bm_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 reports its own std::string concatenation as overlapping
        # copies when optimising (GCC bug 105651).
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # A unity build compiles several sources as one file that includes
        # them, and GCC takes a test whose fixture lives in an unnamed
        # namespace for a class of a header using a file's own type.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# bm_add_library(engine_core [FUZZ_COVERAGE full|edges|none] [FUZZ_READERS a.cpp] SOURCES a.cpp b.cpp)
# One static library per folder group; headers are included root-relative.
# FUZZ_COVERAGE: what libFuzzer's counters the library carries in a build
# with the fuzz targets; FUZZ_READERS, of an "edges" library, its sources
# that take a fuzz target's input apart (below).
function(bm_add_library name)
    cmake_parse_arguments(ARG "" "FUZZ_COVERAGE" "SOURCES;FUZZ_READERS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "bm_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(BM_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
        # The sanitized tests spend most of their time in the engine and the
        # game playing levels through. Optimised, the sanitizers still check
        # every access left after optimisation: at -O1 the walks took about
        # three quarters of their time at -O0, for some 5 % more compile time,
        # and -O2 takes up to a tenth more off them (a quarter off the profile
        # reader's damage tests) for about 4 % more compile time than -O1.
        # The tests' own sources stay at -O0.
        target_compile_options(${name} PRIVATE -O2)
    endif()
    # The sanitized tests run the same libraries, and a counter costs them
    # time wherever it stands. "full" has libFuzzer's whole set, the
    # comparisons traced among them (what lets a fuzzer past a magic number
    # or a size check): the libraries of readers. "edges" counts the edges a
    # run takes and nothing more: the libraries the level-playing tests
    # spend their time in (the scene, the nodes, the town, the play screen;
    # a level's walk took 14 to 18 % more time with the whole set there, 8 %
    # with the edges alone), but for their FUZZ_READERS (the scene file's
    # and the fonts' readers, the particles', the weather's, the tutorial's,
    # the walk grid's), which have the whole set and are compiled outside
    # the unity batches for it. "none" for what no fuzz target links (the
    # tools).
    if(NOT ARG_FUZZ_COVERAGE)
        set(ARG_FUZZ_COVERAGE full)
    endif()
    if(NOT ARG_FUZZ_COVERAGE MATCHES "^(full|edges|none)$")
        message(FATAL_ERROR "bm_add_library(${name}): FUZZ_COVERAGE is full, edges or none, not ${ARG_FUZZ_COVERAGE}")
    endif()
    if(ARG_FUZZ_READERS AND NOT ARG_FUZZ_COVERAGE STREQUAL "edges")
        message(FATAL_ERROR "bm_add_library(${name}): FUZZ_READERS are for a library of FUZZ_COVERAGE edges")
    endif()
    foreach(reader IN LISTS ARG_FUZZ_READERS)
        if(NOT reader IN_LIST ARG_SOURCES)
            message(FATAL_ERROR "bm_add_library(${name}): the reader ${reader} is not among its SOURCES")
        endif()
    endforeach()
    if(BM_FUZZ AND ARG_FUZZ_COVERAGE STREQUAL "full")
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    elseif(BM_FUZZ AND ARG_FUZZ_COVERAGE STREQUAL "edges")
        target_compile_options(${name} PRIVATE -fsanitize-coverage=inline-8bit-counters,pc-table)
        # A source with options of its own is compiled alone, not in a batch.
        set_source_files_properties(${ARG_FUZZ_READERS} PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
    endif()
    bm_warnings(${name})
endfunction()

# The Windows build's tests run through wine (slow to start on a busy
# machine) and are told apart by the prefix "win.".
if(WIN32)
    set(BM_TEST_PREFIX "win.")
else()
    set(BM_TEST_PREFIX "")
endif()

# The sanitizer options every sanitized test program starts with
# (tests/support/SanitizerDefaults.cpp says why).
function(bm_sanitizer_defaults target)
    if(BM_SANITIZE)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
    endif()
endfunction()

# bm_add_test(core engine_core SOURCES a.cpp LIBS extra WINDOWS_SKIP Suite.Test
#             WALKS a.cpp)
# One GoogleTest executable per library; every test name carries the group
# prefix. WALKS names the sources that hold the walks the optimised check
# runs (scripts/release-check.sh): with BM_TESTS_WALKS_ONLY (its preset) the
# program is built of those alone, so that the check compiles optimised only
# what it runs (it builds no other test program). WINDOWS_SKIP names tests of things Windows does differently (tools
# of the Linux machine, its file names and error texts), left out there.
#
# WINDOWS_SOURCES names the sources of the tests CI runs on Windows
# (scripts/wine-session.sh): the Windows build makes the program of those
# alone unless BM_WINDOWS_ALL_TESTS is set (BM_WINDOWS_TESTS=all in
# scripts/windows-test.sh), so that it compiles only what it runs.
#
# WINDOWS_DESKTOP marks tests that show windows: under wine every process
# shares one desktop, where a new window takes the focus from the others'
# (which then stop updating), so these run one at a time there.
function(bm_add_test group library)
    cmake_parse_arguments(ARG "WINDOWS_DESKTOP" "" "SOURCES;LIBS;WINDOWS_SKIP;WALKS;WINDOWS_SOURCES" ${ARGN})
    set(exe test_${library})
    if(BM_TESTS_WALKS_ONLY AND ARG_WALKS)
        set(ARG_SOURCES ${ARG_WALKS})
    endif()
    if(WIN32 AND NOT BM_WINDOWS_ALL_TESTS AND ARG_WINDOWS_SOURCES)
        set(ARG_SOURCES ${ARG_WINDOWS_SOURCES})
    endif()
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${library} bm_test_support ${ARG_LIBS} GTest::gtest GTest::gmock ${BM_TEST_MAIN})
    # BM_SOURCE_DIR, the source folder, comes from one function of the
    # support library, so the tests' own objects do not depend on where the
    # clone is.
    if(BM_PCH)
        # The headers nearly every test file reads, TestSourceDir.h among
        # them, are compiled once (tests/support) for every test program.
        target_precompile_headers(${exe} REUSE_FROM bm_test_support)
    else()
        target_compile_options(${exe} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/TestSourceDir.h)
    endif()
    bm_sanitizer_defaults(${exe})
    bm_test_optimisation(${exe})
    bm_warnings(${exe})
    set(desktop "")
    if(ARG_WINDOWS_DESKTOP)
        set(desktop DESKTOP)
    endif()
    bm_register_tests(${exe} ${group} ${desktop} WINDOWS_SKIP ${ARG_WINDOWS_SKIP}
                      ENVIRONMENT "ALSOFT_DRIVERS=null" ENVIRONMENT_MODIFICATION "SDL_VIDEODRIVER=set:offscreen")
endfunction()

# bm_register_tests(test_x group [DESKTOP] [WINDOWS_SKIP Suite.Test...]
#                   [ENVIRONMENT "A=b"] [ENVIRONMENT_MODIFICATION "A=set:b"])
# Registers the tests of the GoogleTest program `test_x` with ctest.
#
# The programs that play the game's screens through (the screens, play and
# app groups) hold long tests: on Linux each of their tests is a ctest test
# of its own ("group.Suite.Test"), run in a process of its own, so that two
# cores share them evenly. Every other program is one ctest test,
# "group.x", that runs all its tests in one process: their tests take a few
# milliseconds each, and a process of its own cost each about a fifth of a
# second under the sanitizers (the core program: 36 s one test at a time,
# 2.4 s whole). Under wine a start costs a second or more, so there every
# program is one ctest test, "win.group.x": scripts/wine-gtest.sh starts it
# with the tests chosen (scripts/windows-test.sh says how) less
# WINDOWS_SKIP, and on a failure names the tests that failed or the one a
# crash ended. Every program passes whole as well as one test at a time, so
# each way tests the same; run one test of a whole program with its
# --gtest_filter.
#
# DESKTOP marks programs whose tests show windows: under wine every process
# shares one desktop, where a new window takes the focus from the others'
# (which then stop updating), so these run one at a time there.
function(bm_register_tests exe group)
    cmake_parse_arguments(ARG "DESKTOP" "" "WINDOWS_SKIP;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
    set(walks OFF)
    if(group MATCHES "^(screens|play|app)$")
        set(walks ON)
    endif()
    if(WIN32 OR NOT walks)
        string(REGEX REPLACE "^test_" "" program ${exe})
        set(name "${BM_TEST_PREFIX}${group}.${program}")
        if(WIN32)
            list(JOIN ARG_WINDOWS_SKIP ":" skipped)
            # A whole program: the longest, the screens', took 18 minutes on
            # a machine at a load of about 25 (the desktop's programs run one
            # at a time). The script stops a hang a minute before ctest
            # would, to name the test it hung in.
            add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-gtest.sh ${group}
                                          $<TARGET_FILE:${exe}> 3000 "${skipped}"
                     WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
            set(cost 0)
            if(walks)
                set(cost 5)
            endif()
            set_tests_properties(${name} PROPERTIES COST ${cost} TIMEOUT 3060)
            if(ARG_DESKTOP)
                set_tests_properties(${name} PROPERTIES RESOURCE_LOCK desktop)
            endif()
        else()
            add_test(NAME ${name} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
            # Started before the walks' long tests, which then share the
            # cores to the end.
            set_tests_properties(${name} PROPERTIES COST 10)
        endif()
        if(ARG_ENVIRONMENT)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
        if(ARG_ENVIRONMENT_MODIFICATION)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
        endif()
        return()
    endif()
    # ctest starts the tests of the highest cost first: the walks' tests,
    # up to a minute each under the sanitizers, come after the whole
    # programs and before everything else, so that none is left running
    # alone at the end on a machine of few cores. Later runs in the same
    # build order by the times ctest measured.
    set(properties COST 5)
    # One value per property: the discovery step splits a list value into
    # separate arguments and loses the rest.
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_ENVIRONMENT_MODIFICATION)
        list(APPEND properties ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
    endif()
    gtest_discover_tests(${exe} TEST_PREFIX "${BM_TEST_PREFIX}${group}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ${properties})
endfunction()

# The optimised builds (the Windows one, the release check) are optimised
# fully, but their test programs' own sources (GoogleTest's macros, fixtures,
# tables of cases) are not optimised: a test file compiles in half the time
# it takes at -O1 (a small part of that at -O3), and what the tests' own code
# does (setting up, comparing pictures) takes little time unoptimised. The
# code under test keeps the game's flags, but for the inline functions a
# test file instantiates too, whose copy the linker may take from the test
# file: the game runs no differently, only a little slower there.
function(bm_test_optimisation target)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -O0)
    endif()
endfunction()

# bm_add_test_library(bm_test_scene SOURCES a.cpp LIBS engine_scene)
# Fixtures and fakes that test programs of more than one group use: compiled
# once into a library those programs link, instead of once in each of them.
function(bm_add_test_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC bm_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(BM_PCH)
        target_precompile_headers(${name} REUSE_FROM bm_test_support)
    else()
        target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/TestSourceDir.h)
    endif()
    bm_test_optimisation(${name})
    bm_warnings(${name})
endfunction()

# bm_add_bench(bench_core engine_core SOURCES a.cpp)
function(bm_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    # Each source on its own, as the benchmarks were measured: compiled
    # together with the allocation counter, the optimiser could see through
    # the allocations a benchmark counts.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    bm_warnings(${name})
endfunction()

# bm_add_fuzzer(fuzz_zip SOURCES a.cpp LIBS engine_io)
function(bm_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    bm_warnings(${name})
    # "fuzzers" builds the targets and only the libraries they link.
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
endfunction()

# OpenAL::OpenAL: the system's OpenAL on Linux; in the Windows build OpenAL
# Soft as scripts/windows-deps.sh cross-builds it, a static archive (its fmt
# library inside) that needs the multimedia, COM and thread-priority
# libraries of its backends.
macro(bm_find_openal)
    if(NOT TARGET OpenAL::OpenAL)
        if(WIN32)
            find_path(BM_OPENAL_INCLUDE_DIR AL/al.h REQUIRED)
            find_library(BM_OPENAL_LIBRARY OpenAL32 REQUIRED)
            add_library(OpenAL::OpenAL STATIC IMPORTED GLOBAL)
            set_target_properties(OpenAL::OpenAL PROPERTIES
                IMPORTED_LOCATION ${BM_OPENAL_LIBRARY}
                INTERFACE_INCLUDE_DIRECTORIES ${BM_OPENAL_INCLUDE_DIR}
                INTERFACE_COMPILE_DEFINITIONS AL_LIBTYPE_STATIC
                INTERFACE_LINK_LIBRARIES "winmm;ole32;uuid;avrt")
        else()
            find_package(OpenAL REQUIRED)
        endif()
    endif()
endmacro()
