// GoogleTest and GoogleMock, which every logic test file includes, parsed once per program.
#include "std.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
