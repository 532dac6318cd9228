# The layer rule, checked on every build: which folder may include which.
#
#   geom/                 the standard library only
#   jww/                  geom/ and jww/ (its own internal headers by bare name)
#   app/                  geom/, jww/ (not jww/internal/), app/, platform/*.h
#   platform/*.h          the standard library only
#   platform/BACKEND/     platform/*.h, platform/icon/, its own folder
#
# Every header of ours is included by its path from the repository root; a
# bare name is allowed only for a file in the includer's own folder, and
# inside jww/ for a header of jww/internal/. Tests, fuzz targets and
# benchmarks may include anything (they test the layers from outside).
#
# Run as: cmake -DROOT=<repository root> [-DSTAMP=<file>] -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/geom/*.h ${ROOT}/geom/*.cpp ${ROOT}/jww/*.h
     ${ROOT}/jww/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp ${ROOT}/platform/*.h
     ${ROOT}/platform/*.cpp)

# The names of our files, to tell a bare name of ours from a generated one.
set(names "")
foreach(f ${files})
  get_filename_component(name ${f} NAME)
  list(APPEND names ${name})
endforeach()

set(faults "")
foreach(f ${files})
  get_filename_component(dir ${f} DIRECTORY)
  if(f MATCHES "^geom/")
    set(allowed "^geom/[^/]+$")
  elseif(f MATCHES "^jww/")
    set(allowed "^(geom/[^/]+|jww/[^/]+|jww/internal/[^/]+)$")
  elseif(f MATCHES "^app/")
    set(allowed "^(geom/[^/]+|jww/[^/]+|app/[^/]+|platform/[^/]+)$")
  elseif(f MATCHES "^platform/[^/]+$")
    set(allowed "^platform/[^/]+$")
  else()  # a backend
    set(allowed "^(platform/[^/]+|platform/icon/[^/]+|${dir}/[^/]+)$")
  endif()
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
    if(name MATCHES "/")
      # By path: a file of the tree that this folder may use.
      if(NOT name MATCHES "${allowed}" OR NOT EXISTS ${ROOT}/${name})
        list(APPEND faults "${f}: #include \"${name}\"")
      endif()
    elseif(EXISTS ${ROOT}/${dir}/${name})
      # Bare: a file beside the includer. Ours only where it is not public
      # elsewhere: a public header beside it must be named by its path too.
      if(NOT dir MATCHES "^platform/[^/]+$" AND NOT dir MATCHES "^jww/internal$")
        list(APPEND faults "${f}: #include \"${name}\" (write \"${dir}/${name}\")")
      endif()
    elseif(f MATCHES "^jww/" AND EXISTS ${ROOT}/jww/internal/${name})
      # The library's own internal header.
    elseif(NOT name IN_LIST names)
      # None of ours: generated into the build tree (version.h).
    else()
      list(APPEND faults "${f}: #include \"${name}\"")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "include outside the layer rule (cmake/check_layers.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
