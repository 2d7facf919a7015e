# Writes OUT, a source file defining NAME as the text of IN.
file(READ ${IN} ZELVIC_EMBED_TEXT)
configure_file(${TEMPLATE} ${OUT} @ONLY)
