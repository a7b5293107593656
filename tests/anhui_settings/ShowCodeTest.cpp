#include "SettingsFixture.h"
