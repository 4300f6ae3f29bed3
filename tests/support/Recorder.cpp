/*
 * Keeps both component macros in one source file, outside the header.
 */
#include "support/Recorder.h"

using testing_support::Recorder;
using testing_support::TestSingleton;
SCHILDWACHT_COMPONENT(Recorder);
SCHILDWACHT_COMPONENT(TestSingleton);
