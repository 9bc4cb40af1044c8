// Temporary: coach start and the analysis window, until their module is written.
#include "engines/analysis.h"
#include "engines/coach.h"
#include "frontend/services.h"

namespace pavlor {

int coachSideFlag = 0;
void CoachStart() {}
void SetAnalysisText(std::string_view title, std::string_view text) {
    TheFrontEnd().SetAnalysisText(title, text);
}
void HideAnalysisWindow() {
    TheFrontEnd().HideAnalysisWindow();
}

}  // namespace pavlor
