-- Spectral norm: the largest singular value of an infinite matrix, by the
-- power method on its first n rows; in billionths (ij * (ij + 1) is even:
-- its half is exact in a float). Positions from 0 as in
-- the other languages; a table index is the position plus 1.
local function a(i, j)
  local ij = i + j
  return 1.0 / (ij * (ij + 1) / 2 + i + 1)
end

local function times(v, u, n)
  for i = 0, n - 1 do
    local sum = 0.0
    for j = 0, n - 1 do
      sum = sum + a(i, j) * u[j + 1]
    end
    v[i + 1] = sum
  end
end

local function timesTransposed(v, u, n)
  for i = 0, n - 1 do
    local sum = 0.0
    for j = 0, n - 1 do
      sum = sum + a(j, i) * u[j + 1]
    end
    v[i + 1] = sum
  end
end

local function main(n)
  local u, v, w = {}, {}, {}
  for i = 1, n do
    u[i] = 1.0
    v[i] = 0.0
    w[i] = 0.0
  end
  for k = 1, 10 do
    times(w, u, n)
    timesTransposed(v, w, n)
    times(w, v, n)
    timesTransposed(u, w, n)
  end
  local vBv, vv = 0.0, 0.0
  for i = 1, n do
    vBv = vBv + u[i] * v[i]
    vv = vv + v[i] * v[i]
  end
  print(string.format("norm: %d", math.floor(math.sqrt(vBv / vv) * 1000000000.0)))
end

main(400)
