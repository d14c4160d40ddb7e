# The store host setting's rules, checked when the build is configured; the
# program checks the same at start-up (src/outreach/store_links.cpp), with the
# same one-line reasons.

# Sets out to why host is refused, or to "" for a plain host name: letters,
# digits, dots and hyphens; labels of 1 to 63 characters that neither start
# nor end with a hyphen; 253 characters in all.
function(rinjapel_store_host_error host out)
  set(reason "")
  string(LENGTH "${host}" length)
  if(length EQUAL 0)
    set(reason "the store host setting is empty")
  elseif(length GREATER 253)
    set(reason "the store host setting is too long (more than 253 characters)")
  elseif(NOT "${host}" MATCHES "^[A-Za-z0-9.-]+$")
    set(reason "the store host setting \"${host}\" is not a host name (letters, digits, dots and hyphens only)")
  elseif("${host}" MATCHES "^[.]" OR "${host}" MATCHES "[.]$" OR "${host}" MATCHES "[.][.]")
    set(reason "the store host setting \"${host}\" is not a host name (an empty label)")
  else()
    string(REPLACE "." ";" labels "${host}")
    foreach(label IN LISTS labels)
      string(LENGTH "${label}" label_length)
      if(label_length GREATER 63)
        set(reason "the store host setting \"${host}\" has a label longer than 63 characters")
        break()
      elseif("${label}" MATCHES "^-" OR "${label}" MATCHES "-$")
        set(reason "the store host setting \"${host}\" has a label that starts or ends with a hyphen")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# In script mode (cmake -DHOST=... -P store_host.cmake): fails with the reason.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  rinjapel_store_host_error("${HOST}" reason)
  if(reason)
    message(FATAL_ERROR " ${reason}")  # indented: CMake leaves it on one line
  endif()
endif()
