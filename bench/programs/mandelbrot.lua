-- Mandelbrot: points of a grid over the set, each iterated in floats until
-- it escapes or runs out of steps; counts the points inside and the steps.
local function mandelbrot(size, limit)
  local inside = 0
  local steps = 0
  for y = 0, size - 1 do
    local ci = 2.0 * y / size - 1.0
    for x = 0, size - 1 do
      local cr = 2.0 * x / size - 1.5
      local zr, zi, tr, ti = 0.0, 0.0, 0.0, 0.0
      local i = 0
      while i < limit and tr + ti <= 4.0 do
        zi = 2.0 * zr * zi + ci
        zr = tr - ti + cr
        tr = zr * zr
        ti = zi * zi
        i = i + 1
      end
      steps = steps + i
      if i == limit then
        inside = inside + 1
      end
    end
  end
  print("inside: " .. inside)
  print("steps: " .. steps)
end

mandelbrot(700, 50)
