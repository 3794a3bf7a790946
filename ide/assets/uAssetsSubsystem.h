// The assets subsystem: the resource build (images, sprites, tile maps and
// what the music and scene subsystems add to it) as a build step that runs on
// a worker thread, its report posted to the log; then the actors' source
// (Code/Actors.gen.kvo) from the sprites' labels; and the sprite catalogue
// behind the explorer's filter.
#pragma once

void RegisterAssetsSubsystem();
