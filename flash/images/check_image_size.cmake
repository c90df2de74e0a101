# Stops the build when an image file does not hold exactly its table's words (4 bytes each):
# cmake -DIMAGE_NAME=<table> -DIMAGE_FILE=<path> -DIMAGE_WORDS=<count> [-DIMAGE_GENERATED=ON] -P check_image_size.cmake
if(NOT EXISTS "${IMAGE_FILE}")
  message(FATAL_ERROR "Image table ${IMAGE_NAME}: ${IMAGE_FILE} does not exist.")
endif()
file(SIZE "${IMAGE_FILE}" image_bytes)
math(EXPR expected_bytes "${IMAGE_WORDS} * 4")
if(NOT image_bytes EQUAL expected_bytes)
  if(IMAGE_GENERATED)
    # Left in place, the wrong file would count as up to date at the next build.
    file(REMOVE "${IMAGE_FILE}")
  endif()
  message(FATAL_ERROR "Image table ${IMAGE_NAME}: ${IMAGE_FILE} holds ${image_bytes} bytes, but the "
                      "table is ${IMAGE_WORDS} words, so the file must hold exactly ${expected_bytes} bytes.")
endif()
