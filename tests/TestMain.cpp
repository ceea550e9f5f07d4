// The test executables' entry point. Tests find the source and build folders through KB_SOURCE_DIR
// and KB_BUILD_DIR; they are set here from the build so that a test binary run by hand finds them too.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("KB_SOURCE_DIR", KB_SOURCE_DIR, 0);
    setenv("KB_BUILD_DIR", KB_BUILD_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
