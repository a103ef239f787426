# The copies on the installation media (in MEDIA) search the folders they are installed into,
# not the build tree: Vondel its own folder, the library (in the program folder's "DLL") the one
# above. setup carries the platform code and needs no library of ours.
file(RPATH_SET FILE "${MEDIA}/vondel" NEW_RPATH "$ORIGIN")
file(RPATH_SET FILE "${MEDIA}/libbarcode.s_" NEW_RPATH "$ORIGIN/..")
file(RPATH_REMOVE FILE "${MEDIA}/setup")
