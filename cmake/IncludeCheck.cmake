# The include directions of the layers. A source file of a layer includes the
# project's headers only from the layers its rule lists (a layer also stands
# for the layers in folders below it); tests and benchmarks include what they
# need. From the bottom: platform/types/ (header only); the rest of
# platform/; common/; then monitor/core/, monitor/controls/ and controls/ side
# by side (a control never includes the model, and controls/, shared by both
# programs, builds on platform/ alone); then monitor/windows/; then the
# programs. setup/ takes platform/, common/ and controls/, nothing of the
# monitor.
#
# Each rule reads <layer>=<layers it may include, separated by commas>. A file
# belongs to the longest layer its path starts with.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(VANTREL_INCLUDE_RULES
    "platform/types=platform/types"
    "platform=platform"
    "common=platform,common"
    "controls=platform,controls"
    "monitor/core=platform,common,monitor/core"
    "monitor/controls=platform,common,monitor/controls"
    "monitor/windows=platform,common,controls,monitor/core,monitor/controls,monitor/windows"
    "monitor/app=platform,common,controls,monitor/core,monitor/controls,monitor/windows,monitor/app"
    "setup=platform,common,controls,setup")
# Folders that are no layer of the products; no product includes from them.
set(VANTREL_UNLAYERED_FOLDERS tests bench)

# vantrel_include_violations(<source dir> <result variable>)
# Sets the variable to one line per include that breaks a rule: the file, its
# line, the header it includes and where its layer may include from.
function(vantrel_include_violations source_dir result)
  set(layers)
  foreach(rule IN LISTS VANTREL_INCLUDE_RULES)
    string(REGEX REPLACE "=.*$" "" layer "${rule}")
    string(REGEX REPLACE "^[^=]*=" "" allowed "${rule}")
    string(REPLACE "," ";" allowed_${layer} "${allowed}")
    list(APPEND layers ${layer})
  endforeach()
  # In descending order a folder comes before every folder that is a prefix
  # of it, so the first one a path starts with is the longest.
  set(folders ${layers} ${VANTREL_UNLAYERED_FOLDERS})
  list(SORT folders ORDER DESCENDING)

  set(violations)
  foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources RELATIVE ${source_dir} ${source_dir}/${layer}/*.h ${source_dir}/${layer}/*.cpp)
    list(SORT sources)
    foreach(source IN LISTS sources)
      _vantrel_folder_of("${source}" "${folders}" home)
      if(NOT home STREQUAL layer)
        continue() # a file of a layer in a folder below; checked there
      endif()
      file(STRINGS ${source_dir}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      get_filename_component(source_folder ${source_dir}/${source} DIRECTORY)
      foreach(line IN LISTS includes)
        string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" ignored "${line}")
        set(header "${CMAKE_MATCH_1}")
        set(written "${header}")
        # The compiler looks for a header in quotes beside the including file
        # first: one found there ("../windows/main/X.h") is the tree's own
        # header, and its place in the tree is what the rules judge.
        if(line MATCHES "\"" AND EXISTS ${source_folder}/${header})
          get_filename_component(found ${source_folder}/${header} ABSOLUTE)
          file(RELATIVE_PATH from_top ${source_dir} ${found})
          if(NOT from_top MATCHES "^\\.\\./")
            set(header "${from_top}")
          endif()
        endif()
        _vantrel_folder_of("${header}" "${folders}" owner)
        if(NOT owner)
          continue() # a system or library header
        endif()
        set(permitted FALSE)
        foreach(allowed IN LISTS allowed_${layer})
          string(FIND "${owner}/" "${allowed}/" at)
          if(at EQUAL 0)
            set(permitted TRUE)
          endif()
        endforeach()
        if(permitted)
          continue()
        endif()
        # The line number, looked for only where there is a finding.
        file(READ ${source_dir}/${source} text)
        string(FIND "${text}" "${line}" at)
        string(SUBSTRING "${text}" 0 ${at} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks number)
        math(EXPR number "${number} + 1")
        string(REPLACE ";" "/, " allowed_text "${allowed_${layer}}")
        list(APPEND violations
             "${source}:${number} includes \"${written}\" from ${owner}/, but ${layer}/ includes only from ${allowed_text}/")
      endforeach()
    endforeach()
  endforeach()
  set(${result} "${violations}" PARENT_SCOPE)
endfunction()

# The first of the folders (sorted descending) that the path starts with, or
# nothing.
function(_vantrel_folder_of path folders result)
  foreach(folder IN LISTS folders)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
      set(${result} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

# vantrel_check_includes(<source dir>)
# Stops with one line per include that breaks a rule.
function(vantrel_check_includes source_dir)
  vantrel_include_violations(${source_dir} violations)
  if(violations)
    list(LENGTH violations count)
    string(REPLACE ";" "\n  " text "${violations}")
    message(FATAL_ERROR "${count} include(s) against the layers' directions (cmake/IncludeCheck.cmake):\n  ${text}")
  endif()
endfunction()

# Run as a script (the test include_directions):
#   cmake -DVANTREL_SOURCE_DIR=<source dir> -P cmake/IncludeCheck.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vantrel_check_includes(${VANTREL_SOURCE_DIR})
  message(STATUS "Every include follows the layers' directions.")
endif()
