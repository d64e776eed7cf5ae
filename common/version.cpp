#include "version.h"

#include "contest_version.h"

namespace contest {

std::string GetVersionText() {
    return CONTEST_VERSION_TEXT;
}

}  // namespace contest
