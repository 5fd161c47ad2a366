// Temporary stand-ins until the photo viewer lands.
#include "photo/photo.h"
void loadPhotoViewer() {}
void runSlideShow() {}
void leavePhotoScreen() {}
