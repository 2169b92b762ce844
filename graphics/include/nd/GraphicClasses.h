// Registers the run-time class records of the graphic object model, in their fixed
// order, once per process. Every program that loads pictures calls it at start.
#pragma once

void RegisterGraphicClasses();
