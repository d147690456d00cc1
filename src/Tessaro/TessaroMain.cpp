// The process's own static objects. The application object comes right before the
// acquisition controller and the device list, so that they are destroyed before it.
#include "TessaroApp.h"

CTessaroApp theApp __attribute__((init_priority(65500)));
