// Registers the run-time class records of the graphic object model, in their fixed
// order, once per process, and installs the palette into the drawing layer. Every
// program that loads or draws pictures calls it at start.
#pragma once

void RegisterGraphicClasses();
