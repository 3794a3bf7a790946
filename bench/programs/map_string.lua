-- A map with string keys: insert, look up and remove.
local function main(n, rounds)
  local keys = {}
  for i = 1, n do
    keys[i] = "key" .. (i - 1)
  end

  local map = {}
  for i = 1, n do
    map[keys[i]] = i - 1
  end

  local sum = 0
  for round = 1, rounds do
    for i = 1, n do
      sum = sum + map[keys[i]] % 500
    end
  end
  print("sum: " .. sum)

  for i = 1, n, 2 do
    map[keys[i]] = nil
  end
  local left = 0
  for _ in pairs(map) do
    left = left + 1
  end
  print("left: " .. left)
end

main(200000, 20)
