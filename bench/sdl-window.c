/* The least an SDL program with a window takes: SDL's video on X11 and a 640x480
 * window, no surface, waiting for events. A floor for the clock's memory beside the
 * minimal Xlib clock and xclock. Usage: sdl-window (the window is named "sdl-window") */
#include <SDL.h>

int main(void) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window *w = SDL_CreateWindow("sdl-window", 0, 0, 640, 480, 0);
  if (!w) return 1;
  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT) break;
  }
  SDL_Quit();
  return 0;
}
