// The tests run from a folder of their own, not beside the programs: the Jet converter is
// the one this build made.
#include "book/JetConversion.h"

namespace {
const bool kConverterSet = (JetConversion::setProgram(QStringLiteral(QV_BUILD_DIR "/qvphonebook-convert-jet")), true);
}
