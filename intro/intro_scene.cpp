#include "intro/intro_scene.h"

IntroScene introScene;

void ResetIntroScene() {
  introScene = IntroScene{};
  introScene.centreX = 400;
  introScene.centreY = 300;
  introScene.projectionScale = 4.0;
  introScene.barTop[1] = 84;
  introScene.barTop[2] = 486;
  introScene.scrollPos = 1;
  introScene.scrollX = 0.0;
}
