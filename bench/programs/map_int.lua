-- A map with the integer keys 1..n: each inserted, read back and removed one
-- by one, the map left empty.
local function main(n)
  local map = {}
  for i = 1, n do
    map[i] = i
  end

  local sum = 0
  for i = 1, n do
    sum = sum + map[i] % 500
  end
  print("sum: " .. sum)

  for i = 1, n do
    map[i] = nil
  end
  local left = 0
  for _ in pairs(map) do
    left = left + 1
  end
  print("left: " .. left)
end

main(2000000)
