# The copies on the installation media (in MEDIA) search the folders they are installed into,
# not the build tree: the programs their own folder, the library (in the program folder's "DLL")
# the one above.
foreach(program setup vondel)
  file(RPATH_SET FILE "${MEDIA}/${program}" NEW_RPATH "$ORIGIN")
endforeach()
file(RPATH_SET FILE "${MEDIA}/libbarcode.s_" NEW_RPATH "$ORIGIN/..")
