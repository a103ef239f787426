# Concatenates the module fragments into one translation file.
file(WRITE ${OUT} "# Quellor translation file\nV2\n")
foreach(f IN LISTS IN)
  file(READ ${f} content)
  file(APPEND ${OUT} "${content}\n")
endforeach()
