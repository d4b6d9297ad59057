# Checks the include rules of src/ (run as a test, cmake -P):
# - a folder includes only itself and the folders before it in LAYERS;
# - a window-free source (of vexotodo_core) and its header include no header of a source that
#   is built with the widgets or the network, nor any header of a folder that has only such
#   sources: a folder that holds both keeps its window-free part usable without a window.
# Arguments: -DSOURCE_DIR=src -DLAYERS=a|b -DCORE_SOURCES=x.cpp|y.cpp -DOTHER_SOURCES=z.cpp|...
cmake_minimum_required(VERSION 3.25)

foreach(list LAYERS CORE_SOURCES OTHER_SOURCES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

# The includes of the program's own headers in file, each as "folder/Name.h".
function(own_includes file result)
  file(STRINGS ${file} lines REGEX "^#include \"[a-z_]+/[^\"]+\"")
  set(includes "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    list(APPEND includes ${included})
  endforeach()
  set(${result} ${includes} PARENT_SCOPE)
endfunction()

# A source's path below SOURCE_DIR with the ending .h: the header that goes with it.
function(header_of source result)
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
  string(REGEX REPLACE "\\.cpp$" ".h" header "${relative}")
  set(${result} ${header} PARENT_SCOPE)
endfunction()

set(failures "")

foreach(layer IN LISTS LAYERS)
  list(FIND LAYERS ${layer} rank)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
  foreach(file IN LISTS files)
    own_includes(${file} includes)
    foreach(included IN LISTS includes)
      string(REGEX REPLACE "/.*" "" folder "${included}")
      list(FIND LAYERS ${folder} includedRank)
      if(includedRank GREATER rank)
        list(APPEND failures "${file} includes ${included}, a folder after ${layer}")
      endif()
    endforeach()
  endforeach()
endforeach()

set(windowHeaders "")
set(coreFolders "")
foreach(source IN LISTS CORE_SOURCES)
  header_of(${source} header)
  string(REGEX REPLACE "/.*" "" folder "${header}")
  list(APPEND coreFolders ${folder})
endforeach()
foreach(source IN LISTS OTHER_SOURCES)
  header_of(${source} header)
  list(APPEND windowHeaders ${header})
endforeach()
foreach(layer IN LISTS LAYERS)
  if(NOT layer IN_LIST coreFolders)
    file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.h)
    list(APPEND windowHeaders ${headers})
  endif()
endforeach()

foreach(source IN LISTS CORE_SOURCES)
  header_of(${source} header)
  foreach(file ${source} ${SOURCE_DIR}/${header})
    if(NOT EXISTS ${file})
      continue()
    endif()
    own_includes(${file} includes)
    foreach(included IN LISTS includes)
      if(included IN_LIST windowHeaders)
        list(APPEND failures "${file} is window-free and includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
