#include "engine/tween_path.h"
