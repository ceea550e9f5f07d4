# The layers of src/: each top folder of src/ is one layer, and this is the one map of what a layer's files
# may include (docs/ARCHITECTURE.md draws it). A file may include its own layer and the layers named
# after USES; SYSTEM names the system headers (by prefix, as in <SDL.h>) its files may not include.
# cmake/LayerCheck.cmake reads this map at every configure and in the test "layers.real_tree".
#
#          layer     may include
kb_layer(util      USES                                                       SYSTEM SDL)
kb_layer(defs      USES util                                                  SYSTEM SDL)
kb_layer(rules     USES util defs                                             SYSTEM SDL)
kb_layer(platform  USES util defs)
kb_layer(managers  USES util defs rules platform)
kb_layer(shell     USES util defs rules platform managers)
kb_layer(screens   USES util defs rules platform managers shell)
kb_layer(startup   USES util defs rules platform managers shell screens)
