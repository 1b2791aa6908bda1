# A tree whose header forgets an include that each of its sources makes only
# after it. Its unified build hides that: First.cpp comes first in its batch
# but behind a precompiled header, Second.cpp after another source.
# tests/cmake/check_sources.sh copies the tree and names this file
# CMakeLists.txt (under that name here it would be a part of the project).
cmake_minimum_required(VERSION 3.25)
project(ForgottenInclude LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The switches that scripts/check-sources.sh sets, as the project reads them.
option(VANTREL_UNITY "Compile the sources in batches" OFF)
option(VANTREL_PCH "Precompile <string>" OFF)
option(VANTREL_SYNTAX_ONLY "Only check each source" OFF)
if(VANTREL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(VANTREL_SYNTAX_ONLY)
  add_compile_options(-fsyntax-only)
endif()

add_library(forgetful OBJECT First.cpp Second.cpp)
if(VANTREL_PCH)
  target_precompile_headers(forgetful PRIVATE <string>)
endif()
