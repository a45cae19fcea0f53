#include "engine/animation/tween_path.h"
