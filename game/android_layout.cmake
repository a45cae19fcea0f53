# Makes the sample's Android layout from its packaged folder: update mode on, the loose scripts
# packaged beside the bundles, and "init.txt" listing every packaged file, so that the first run
# on the Android path extracts them into the data folder.
#   cmake -DSRC=<build>/game/StreamingAssets -DLUA=<source>/game/Lua -DOUT=<build>/game-android/StreamingAssets -P android_layout.cmake
file(REMOVE_RECURSE ${OUT})
file(COPY ${SRC}/ DESTINATION ${OUT})
file(GLOB scripts ${LUA}/*.lua)
file(COPY ${scripts} DESTINATION ${OUT})
file(READ ${OUT}/config.txt config)
string(REPLACE "\"UpdateMode\": \"false\"" "\"UpdateMode\": \"true\"" config "${config}")
file(WRITE ${OUT}/config.txt "${config}")
file(GLOB entries RELATIVE ${OUT} ${OUT}/*)
list(REMOVE_ITEM entries init.txt)
list(SORT entries)
set(list "")
foreach(e ${entries})
  string(APPEND list "${e}\r\n")
endforeach()
file(WRITE ${OUT}/init.txt "${list}")
