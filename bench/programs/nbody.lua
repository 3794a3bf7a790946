-- N-body: the outer planets around the sun, moved in small steps; the
-- system's energy before and after, in billionths.
local sqrt = math.sqrt

local function Body(x, y, z, vx, vy, vz, mass)
  return {x = x, y = y, z = z, vx = vx, vy = vy, vz = vz, mass = mass}
end

local function system()
  local pi = 3.141592653589793
  local solarMass = 4.0 * pi * pi
  local days = 365.24
  local bodies = {
    Body(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, solarMass),
    Body(4.84143144246472090, -1.16032004402742839, -0.103622044471123109,
         0.00166007664274403694 * days, 0.00769901118419740425 * days, -0.0000690460016972063023 * days,
         0.000954791938424326609 * solarMass),
    Body(8.34336671824457987, 4.12479856412430479, -0.403523417114321381,
         -0.00276742510726862411 * days, 0.00499852801234917238 * days, 0.0000230417297573763929 * days,
         0.000285885980666130812 * solarMass),
    Body(12.8943695621391310, -15.1111514016986312, -0.223307578892655734,
         0.00296460137564761618 * days, 0.00237847173959480950 * days, -0.0000296589568540237556 * days,
         0.0000436624404335156298 * solarMass),
    Body(15.3796971148509165, -25.9193146099879641, 0.179258772950371181,
         0.00268067772490389322 * days, 0.00162824170038242295 * days, -0.0000951592254519715870 * days,
         0.0000515138902046611451 * solarMass)}
  local px, py, pz = 0.0, 0.0, 0.0
  for _, b in ipairs(bodies) do
    px = px + b.vx * b.mass
    py = py + b.vy * b.mass
    pz = pz + b.vz * b.mass
  end
  local sun = bodies[1]
  sun.vx = -px / solarMass
  sun.vy = -py / solarMass
  sun.vz = -pz / solarMass
  return bodies
end

local function advance(bodies, dt)
  local n = #bodies
  for i = 1, n do
    local bi = bodies[i]
    for j = i + 1, n do
      local bj = bodies[j]
      local dx = bi.x - bj.x
      local dy = bi.y - bj.y
      local dz = bi.z - bj.z
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = dt / (d2 * sqrt(d2))
      local bim = bi.mass * mag
      local bjm = bj.mass * mag
      bi.vx = bi.vx - dx * bjm
      bi.vy = bi.vy - dy * bjm
      bi.vz = bi.vz - dz * bjm
      bj.vx = bj.vx + dx * bim
      bj.vy = bj.vy + dy * bim
      bj.vz = bj.vz + dz * bim
    end
  end
  for _, b in ipairs(bodies) do
    b.x = b.x + dt * b.vx
    b.y = b.y + dt * b.vy
    b.z = b.z + dt * b.vz
  end
end

local function energy(bodies)
  local e = 0.0
  local n = #bodies
  for i = 1, n do
    local bi = bodies[i]
    e = e + 0.5 * bi.mass * (bi.vx * bi.vx + bi.vy * bi.vy + bi.vz * bi.vz)
    for j = i + 1, n do
      local bj = bodies[j]
      local dx = bi.x - bj.x
      local dy = bi.y - bj.y
      local dz = bi.z - bj.z
      e = e - bi.mass * bj.mass / sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end

-- Toward zero, as the other languages' int().
local function trunc(x)
  if x >= 0 then return math.floor(x) end
  return math.ceil(x)
end

local function main(steps)
  local bodies = system()
  print(string.format("before: %d", trunc(energy(bodies) * 1000000000.0)))
  for s = 1, steps do
    advance(bodies, 0.01)
  end
  print(string.format("after: %d", trunc(energy(bodies) * 1000000000.0)))
end

main(200000)
