# qm_add_library(NAME <target> [VIEW] SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
# A static library whose include root is the repository root, so headers are
# included as "app/model/Foo.h". A library without VIEW is a core library: it
# never reaches QtWidgets (checked by qm_check_layering) and is compiled with
# Qt's implicit text casts switched off, so every conversion names its encoding.
function(qm_add_library name)
  cmake_parse_arguments(ARG "VIEW" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(ARG_VIEW)
    set_property(TARGET ${name} PROPERTY QM_VIEW_LIBRARY TRUE)
  else()
    target_compile_definitions(${name} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY)
  endif()
  set_property(GLOBAL APPEND PROPERTY QM_LIBRARIES ${name})
endfunction()

# The targets a target links, directly or through others, with generator
# expressions such as $<LINK_ONLY:x> reduced to their target.
function(qm_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(deps "")
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep MATCHES "^\\$<" OR dep STREQUAL "")
        continue()
      endif()
      list(APPEND queue ${dep})
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when the layering is broken: a core library whose
# link closure reaches QtWidgets, or the browser host reaching any library
# outside common/, bridge/ and host/.
function(qm_check_layering)
  get_property(libraries GLOBAL PROPERTY QM_LIBRARIES)
  foreach(lib IN LISTS libraries)
    get_target_property(view ${lib} QM_VIEW_LIBRARY)
    if(view)
      continue()
    endif()
    qm_link_closure(${lib} closure)
    foreach(forbidden Qt6::Widgets Qt::Widgets Qt6::Charts Qt::Charts)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "Core library ${lib} links ${forbidden}; only view libraries may")
      endif()
    endforeach()
  endforeach()

  foreach(host_target QuellmarchBrowserHost qm_host)
    qm_link_closure(${host_target} closure)
    foreach(dep IN LISTS closure)
      if(dep IN_LIST libraries)
        get_target_property(dir ${dep} SOURCE_DIR)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
        if(NOT rel MATCHES "^(common|bridge|host)(/|$)")
          message(FATAL_ERROR "${host_target} links ${dep} from ${rel}; the browser host may link only common/ and bridge/")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# qm_test_timeout(<out> <seconds>): a test's time limit in this build. Under
# the sanitizers the code runs several times slower: a limit that stops a
# stuck test would stop a slow one that works.
function(qm_test_timeout out seconds)
  if(QM_SANITIZE)
    math(EXPR seconds "${seconds} * 3")
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# qm_add_test(<target> SOURCES ... LIBS ... [GUI | XCB] [TIMEOUT s] [LABELS ...])
# A GoogleTest executable run by ctest. The test main creates a QCoreApplication
# (or a QApplication with GUI) so Qt event loops, timers and D-Bus work. It also
# sets QT_QPA_PLATFORM=offscreen, QM_TEST_BINARY_DIR and QM_SOURCE_DIR when unset.
# With XCB the program starts its own Xvfb with openbox and runs its tests
# there on xcb, in a QApplication (tests/platform/support/XcbTestMain.cpp).
# Each of the test's sources is compiled with tests/support/QtPrinters.h
# included first, so Qt values print the same readable way in every
# translation unit (GoogleTest picks a printer per type, and two choices in
# one program would clash). The header comes first as the head of the one
# precompiled header all tests share with qm_testmain_core
# (tests/support/CMakeLists.txt), GoogleTest and GoogleMock parsed once for
# the whole suite.
function(qm_add_test name)
  cmake_parse_arguments(ARG "GUI;XCB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_XCB)
    target_link_libraries(${name} PRIVATE qm_testmain_xcb)
  elseif(ARG_GUI)
    target_link_libraries(${name} PRIVATE qm_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE qm_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qm_testsupport GTest::gtest GTest::gmock)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    # Without the shared header, on the test's own sources only: the
    # generated moc and resource sources print nothing.
    set(_printers ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
    foreach(source IN LISTS ARG_SOURCES)
      get_source_file_property(_options ${source} COMPILE_OPTIONS)
      if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT _printers IN_LIST _options)
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -include ${_printers})
      endif()
    endforeach()
  else()
    target_precompile_headers(${name} REUSE_FROM qm_testmain_core)
    # The generated moc source is empty in most test programs; loading the
    # header would be all it costs.
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  qm_test_timeout(ARG_TIMEOUT ${ARG_TIMEOUT})
  # The test mains set QT_QPA_PLATFORM, QM_TEST_BINARY_DIR and QM_SOURCE_DIR themselves.
  set(_props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()

# qm_add_benchmark(<target> SOURCES ... LIBS ... [GUI])
# A Google Benchmark program. Its main() comes from qm_bench_support (which
# creates the QCoreApplication), or with GUI from qm_bench_main_gui (a
# QGuiApplication, offscreen); a benchmark of the store at size links
# qm_bench_reference_store and reads the one reference store.
function(qm_add_benchmark name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE qm_bench_main_gui)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qm_bench_support benchmark::benchmark)
endfunction()

# Fails the configuration when a library compiles a source outside its own
# folder, or when the folders' includes go round in a circle: a folder whose
# sources include a header of another folder that, directly or through
# others, includes one of the first folder's headers.
#
# A folder here is a row of the README's layout: the folder of a library with
# every folder below it (its view/ and other libraries nested in it), so
# app/receipts holds app/receipts/view and app/receipts/preview, and
# app/services and app/shell are two.
# Includes are read as written, from the repository root, when CMake
# configures.
function(qm_check_folder_includes)
  get_property(libraries GLOBAL PROPERTY QM_LIBRARIES)

  set(library_dirs "")
  foreach(lib IN LISTS libraries)
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE absolute)
      cmake_path(IS_PREFIX dir "${absolute}" NORMALIZE inside)
      # What the build generates for a library (resources, moc files) lies
      # in its build folder.
      get_target_property(binary_dir ${lib} BINARY_DIR)
      cmake_path(IS_PREFIX binary_dir "${absolute}" NORMALIZE generated)
      if(NOT inside AND NOT generated)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${absolute})
        message(FATAL_ERROR "${lib} compiles ${rel}, outside its folder; a source belongs to the library of the folder it sits in")
      endif()
    endforeach()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    list(APPEND library_dirs ${rel})
  endforeach()

  # The folders: library folders with no library folder above them.
  set(folders "")
  foreach(dir IN LISTS library_dirs)
    set(nested FALSE)
    foreach(other IN LISTS library_dirs)
      string(FIND "${dir}/" "${other}/" at)
      if(at EQUAL 0 AND NOT other STREQUAL dir)
        set(nested TRUE)
      endif()
    endforeach()
    if(NOT nested)
      list(APPEND folders ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)

  # The folder a repository path lies in, or nothing.
  macro(_qm_folder_of path out)
    set(${out} "")
    foreach(folder IN LISTS folders)
      string(FIND "${path}" "${folder}/" at)
      if(at EQUAL 0)
        set(${out} ${folder})
        break()
      endif()
    endforeach()
  endmacro()

  # Edges between folders, each with the first include that makes it.
  foreach(folder IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${folder}" from_id)
    set(edges_${from_id} "")
    file(GLOB_RECURSE files RELATIVE ${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        _qm_folder_of("${included}" to)
        if(to STREQUAL "" OR to STREQUAL folder)
          continue()
        endif()
        string(MAKE_C_IDENTIFIER "${to}" to_id)
        if(NOT to IN_LIST edges_${from_id})
          list(APPEND edges_${from_id} ${to})
          set(why_${from_id}__${to_id} "${file} includes ${included}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  # From each folder, a search along the edges; meeting the folder again is
  # a cycle, reported with the include of each step.
  foreach(start IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${start}" start_id)
    set(seen ${start})
    set(queue ${start})
    while(queue)
      list(POP_FRONT queue current)
      string(MAKE_C_IDENTIFIER "${current}" current_id)
      foreach(next IN LISTS edges_${current_id})
        string(MAKE_C_IDENTIFIER "${next}" next_id)
        if(next STREQUAL start)
          set(step ${current})
          set(path "${start}")
          set(reasons "${why_${current_id}__${start_id}}")
          while(NOT step STREQUAL start)
            string(MAKE_C_IDENTIFIER "${step}" step_id)
            set(path "${step} -> ${path}")
            set(before ${parent_${step_id}})
            string(MAKE_C_IDENTIFIER "${before}" before_id)
            set(reasons "${why_${before_id}__${step_id}}\n  ${reasons}")
            set(step ${before})
          endwhile()
          message(FATAL_ERROR "The folders include each other: ${start} -> ${path}\n  ${reasons}\n"
            "Move what both need into the lower folder, or hand it over as a plain value.")
        endif()
        if(NOT next IN_LIST seen)
          list(APPEND seen ${next})
          list(APPEND queue ${next})
          set(parent_${next_id} ${current})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()


# The names a source file keeps to itself, which two files in one unity batch
# must not share: what its anonymous namespaces declare at their top level,
# its file-level static and const definitions, types defined at file level
# and its macros. Read from the layout the formatter gives: these all start
# in the first column. A name too many only keeps two files apart.
function(_qm_file_local_names path out)
  file(STRINGS ${path} lines REGEX "^([A-Za-z_]|#[ \t]*define|} // namespace)")
  set(names "")
  set(anonymous FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace {")
      set(anonymous TRUE)
      continue()
    elseif(line MATCHES "^} // namespace$")
      set(anonymous FALSE)
      continue()
    endif()
    set(name "")
    if(line MATCHES "^#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(template|using namespace|using [A-Za-z_:]+$|public:|private:|protected:|namespace |extern )")
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(struct|class|union|enum class|enum struct|enum) ([A-Za-z_][A-Za-z0-9_]*)( final)?[ \t]*($|{|:[^:])")
      set(name ${CMAKE_MATCH_2})
    elseif(anonymous OR line MATCHES "^(static|const|constexpr|static constexpr|static const) ")
      string(REGEX MATCH "^[^(={[]*" head "${line}")
      if(head MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*$")
        set(name ${CMAKE_MATCH_1})
      endif()
    endif()
    if(name AND NOT name IN_LIST names)
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Puts the C++ sources of every unity target below <dir> into batches of at
# most QM_UNITY_BATCH_SIZE files whose file-local names (above) differ, so
# helpers such as an anonymous namespace's `iconSize` in two files never meet.
# A file that includes Xlib stays alone: its macros (None, Bool, Status)
# break the Qt headers of the files after it. So does a file with main(): in
# an archive it must come along only when nothing else gives the program its
# main. So does a file marked with SKIP_UNITY_BUILD_INCLUSION. Sources are read when CMake configures, so a new
# file is placed without being named here; after editing a file-local name
# that now meets a neighbour's, configure again.
function(qm_unity_batches dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    # GCC takes a source included into a batch for a header, and a header's
    # type may not hold one from an anonymous namespace; a source's may. Only
    # in the batches: a file compiled on its own and QM_UNITY=OFF keep the
    # warning for real headers.
    set_target_properties(${target} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE
      "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif")
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(group_count 0)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      if(NOT EXISTS ${path})
        continue()
      endif()
      get_property(skip SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      file(STRINGS ${path} alone REGEX "^([ \t]*#[ \t]*include[ \t]*<X11/|int main\\()")
      if(alone)
        continue()
      endif()
      _qm_file_local_names(${path} names)
      set(chosen "")
      if(group_count GREATER 0)
        math(EXPR last "${group_count} - 1")
        foreach(group RANGE ${last})
          list(LENGTH group_${group}_files size)
          if(size GREATER_EQUAL QM_UNITY_BATCH_SIZE)
            continue()
          endif()
          set(clash FALSE)
          foreach(name IN LISTS names)
            if(name IN_LIST group_${group}_names)
              set(clash TRUE)
              break()
            endif()
          endforeach()
          if(NOT clash)
            set(chosen ${group})
            break()
          endif()
        endforeach()
      endif()
      if(chosen STREQUAL "")
        set(chosen ${group_count})
        math(EXPR group_count "${group_count} + 1")
        set(group_${chosen}_files "")
        set(group_${chosen}_names "")
      endif()
      list(APPEND group_${chosen}_files ${path})
      list(APPEND group_${chosen}_names ${names})
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${target}_${chosen})
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qm_unity_batches(${subdir})
  endforeach()
endfunction()

# Turns AUTOMOC off for every target below <dir> that has nothing for moc:
# no Q_OBJECT, Q_GADGET, Q_NAMESPACE or plug-in metadata in its sources or in
# the headers that share a source's name (what AUTOMOC itself reads), and no
# generated moc file included. Each such target still cost a scan of its
# sources by the moc tool and the compile of an empty file, about a tenth of
# a clean build's work. Sources are read when CMake configures: after adding
# the first Q_OBJECT to a target that had none, configure again (the link
# then fails on the missing meta-object until it is).
function(qm_moc_where_needed dir)
  set(macros "Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT|Q_PLUGIN_METADATA")
  set(wanted "(^|[^A-Za-z0-9_])(${macros})([^A-Za-z0-9_]|$)|#[ \t]*include[ \t]*[\"<][^\">]*(moc_[^\">]*|\\.moc)[\">]")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(needed FALSE)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx|h|hh|hpp|hxx)$")
        # A generated or conditional source cannot be read here: keep moc.
        if(source MATCHES "^\\$<")
          set(needed TRUE)
          break()
        endif()
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      set(candidates ${path})
      if(path MATCHES "\\.(cpp|cc|cxx)$")
        cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
        foreach(ext .h .hh .hpp .hxx _p.h)
          list(APPEND candidates ${stem}${ext})
        endforeach()
      endif()
      foreach(candidate IN LISTS candidates)
        if(NOT EXISTS ${candidate})
          if(candidate STREQUAL path)
            # Not there yet (generated at build time): keep moc.
            set(needed TRUE)
          endif()
          continue()
        endif()
        file(STRINGS ${candidate} hits REGEX "${wanted}" LIMIT_COUNT 1)
        if(hits)
          set(needed TRUE)
          break()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qm_moc_where_needed(${subdir})
  endforeach()
endfunction()
