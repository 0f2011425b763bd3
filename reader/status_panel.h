// The status panel: issue title, section, tune, composer and the time of day.
#pragma once

void DrawStatusPanel();
