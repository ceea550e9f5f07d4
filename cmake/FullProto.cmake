# The configuration tables' .proto for the full runtime: IN with its lite option dropped and its
# package renamed kestro.full, written to OUT (only when it changes).
file(READ ${IN} text)
string(REPLACE "option optimize_for = LITE_RUNTIME;" "" text "${text}")
string(REPLACE "package kestro;" "package kestro.full;" text "${text}")
file(CONFIGURE OUTPUT ${OUT} CONTENT "${text}" @ONLY)
