# Writes the text of IN into OUT as one C++ raw string literal, for a source file that embeds it
# with #include: cmake -DIN=file -DOUT=file.inc -P text_literal.cmake
file(READ ${IN} text)
string(FIND "${text}" ")irta_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the literal's delimiter")
endif()
file(WRITE ${OUT}.tmp "R\"irta_text(${text})irta_text\"\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
