// The music subsystem: the music step of the resource build and the templates
// of a new music file.
#pragma once

void RegisterMusicSubsystem();
