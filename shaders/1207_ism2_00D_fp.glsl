// Hair: an anisotropic highlight ring along the tangent, and a rim term.
uniform vec2 shadowTexInvSize;
uniform float shininess;
uniform vec4 emission;
uniform vec4 ambient;
uniform float ambientShade;
uniform float ambientIntensity;
uniform vec3 Light0Position;
uniform vec3 Light0Direction;
uniform vec3 Light0Color;
uniform vec3 Light0Attenuation;
uniform vec2 fogRange;
uniform vec3 fogColor;
uniform vec3 rimPower;
uniform vec3 rimColor;
uniform vec2 uvOffset;
uniform float HairHighLightBias;
const float PI = 3.1415926535898;

void main()
{
    vec4 albedo = texture(AlbedoTexture1, voutTexCoord + uvOffset) * voutColor;
    vec3 l = -normalize(Light0Direction);
    vec3 v = voutEyePosition.xyz;
    vec3 n = voutNormal;
    vec3 h = normalize(l + v);
    const float nu = 5.0;
    const float nv = 100.0;
    float ht = dot(h, voutTangent);
    float hb = dot(h, voutBinormal);
    float hn = dot(h, n);
    float hl = dot(h, l);
    float exponent = (nu * ht * ht + nv * hb * hb) / (1.0 - hn * hn);
    float s = sqrt((nu + 1.0) * (nv + 1.0)) / (8.0 * PI) * pow(max(hn, 0.0), exponent)
            / (hl * max(dot(n, l), dot(n, v))) * (0.9 + 0.1 * (1.0 - pow(hl, 5.0)));
    s = pow(max(s, 0.0), shininess);
    float ring = clamp(s, 0.0, 1.0);
    float edge = (1.0 - min(max(0.0, dot(n, v)) * rimPower.y, 1.0)) * rimPower.x;
    vec3 rim = rimColor.rgb * voutDispEyePosition.w * (edge * edge);
    vec3 colour = albedo.rgb + albedo.rgb * rim + ring * albedo.a;
    fragColor = vec4(colour, 1.0) * modColor;
}
