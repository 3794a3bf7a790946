-- A map with string keys built by concatenation at every use: inserted, read
-- back and removed, the map left empty.
local function main(n, rounds)
  local map = {}
  for i = 0, n - 1 do
    map["key" .. i] = i
  end

  local sum = 0
  for pass = 1, rounds do
    for i = 0, n - 1 do
      sum = sum + map["key" .. i] % 500
    end
  end
  print("sum: " .. sum)

  for i = 0, n - 1 do
    map["key" .. i] = nil
  end
  local left = 0
  for _ in pairs(map) do
    left = left + 1
  end
  print("left: " .. left)
end

main(160000, 4)
