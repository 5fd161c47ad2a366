// Temporary stand-ins until the text pages land.
#include "textpages/textpages.h"
uint16_t textStartOffset = 0;
void loadTextPages() {}
void drawTextBanner() {}
void runTextPageReader() {}
