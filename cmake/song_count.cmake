# The number of songs is the app's own constant, read from its header:
# sets RINJAPEL_SONG_COUNT.
set(SONG_COUNT_HEADER ${CMAKE_SOURCE_DIR}/src/common/song_count.h)
file(STRINGS ${SONG_COUNT_HEADER} SONG_COUNT_LINE REGEX "kSongCount = [0-9]+;")
string(REGEX MATCH "[0-9]+" RINJAPEL_SONG_COUNT "${SONG_COUNT_LINE}")
if(NOT RINJAPEL_SONG_COUNT)
  message(FATAL_ERROR "No kSongCount = N; in ${SONG_COUNT_HEADER}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SONG_COUNT_HEADER})
