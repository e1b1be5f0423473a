# What the program's link needs to serve a module (zev_serve_module): the
# module's symbols of the program's own code, C++ names outside the standard
# library's and the module's outside libraries' namespaces. LIST is a dynamic
# list of them for the program to export: those the module calls and those it
# holds copies of (inline code, type information), which must be one with the
# program's. OPTIONS holds the linker's options: that list, and the calls
# required to be defined, so that the program's link takes them from its
# libraries, or fails, rather than the module's first open.
#   cmake -DNM=nm -DMODULE=module.so -DLIST=out.list -DOPTIONS=out.options -P ModuleExports.cmake
execute_process(COMMAND ${NM} -D --format=posix ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} cannot read ${MODULE}")
endif()
# std (St and its abbreviations Sa, Sb, Ss, Si, So, Sd), __gnu_cxx,
# __cxxabiv1 and dbus-c++'s DBus, after any special name's prefix (vtable,
# type information, guard variable, thunk, local entity).
set(outside "^_Z(T[VIST]|GV|Th[n0-9]*_|Tv[n0-9]*_n?[0-9]*_|Z)*N?[rVKRO]*(St|S[absiod]|9__gnu_cxx|10__cxxabiv1|4DBus)")
string(REPLACE "\n" ";" lines "${symbols}")
set(exported "")
set(required "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^(_Z[^ @]*) ([A-Za-z])( |$)")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  if(name MATCHES "${outside}")
    continue()
  endif()
  if(type STREQUAL "U")
    string(APPEND required "--require-defined=${name}\n")
    string(APPEND exported "  ${name};\n")
  elseif(type MATCHES "^[WVu]$")
    string(APPEND exported "  ${name};\n")
  endif()
endforeach()
# Written only when changed, so that the program is linked again only then.
file(WRITE ${LIST}.new "{\n${exported}};\n")
file(COPY_FILE ${LIST}.new ${LIST} ONLY_IF_DIFFERENT)
file(REMOVE ${LIST}.new)
file(WRITE ${OPTIONS}.new "--dynamic-list=${LIST}\n${required}")
file(COPY_FILE ${OPTIONS}.new ${OPTIONS} ONLY_IF_DIFFERENT)
file(REMOVE ${OPTIONS}.new)
