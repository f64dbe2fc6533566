// Lit models with an emission map.
uniform float shininess;
uniform vec4 ambient;
uniform vec3 fogCoord;
uniform vec3 fogColor;
uniform vec2 uvOffset;

// The lighting of the lit model programs: half-Lambert diffuse and a
// Cook-Torrance specular term (roughness 0.35), fog, and colours above one
// scaled back into range.
vec3 LightModel(vec4 albedo, vec3 emissive, vec2 uv, float refraction)
{
    vec3 t = texture(NormalTexture1, uv).xyz * 2.0 - 1.0;
    vec3 n = normalize(t.x * voutTangent + t.y * voutBinormal + t.z * voutNormal);
    vec3 l = -normalize(LightDirection);
    vec3 v = voutEyePosition.xyz;
    vec3 h = normalize(l + v);
    float nl = dot(n, l);
    float halfLambert = max(nl, 0.0) * 0.5 + 0.5;
    vec3 colour = emissive + ambient.rgb * GlobalAmbientColor.rgb
                + albedo.rgb * (halfLambert * halfLambert) * LightColor;
    if (nl > 0.0) {
        float nh = dot(n, h);
        float nv = dot(n, v);
        float vh = dot(v, h);
        float m2 = 0.35 * 0.35;
        float nh2 = nh * nh;
        float dist = exp((nh2 - 1.0) / (m2 * nh2)) / (4.0 * m2 * nh2 * nh2);
        float c = vh;
        float g = sqrt(refraction * refraction + c * c - 1.0);
        float f = 0.5 * ((g - c) * (g - c)) / ((g + c) * (g + c))
                * (1.0 + pow(c * (g + c) - 1.0, 2.0) / pow(c * (g - c) - 1.0, 2.0));
        float geometry = min(1.0, min(2.0 * nh * nv / vh, 2.0 * nh * nl / vh));
        float ct = clamp(max(0.0, dist * f * geometry / nv), 0.0, 1.0);
        colour += texture(SpecularTexture1, uv).rgb * ct * nh2 * LightColor;
    }
    float fog = fogCoord.x + voutEyePosition.w * fogCoord.y;
    colour = mix(mix(colour, fogColor, fogCoord.z), colour, fog);
    float brightest = max(colour.r, max(colour.g, colour.b));
    if (brightest > 1.0) colour /= brightest;
    return colour;
}

void main()
{
    vec2 uv = voutTexCoord + uvOffset;
    vec4 albedo = texture(AlbedoTexture1, uv) * voutColor;
    vec3 emissive = texture(EmissionTexture1, uv).rgb;
    fragColor = vec4(LightModel(albedo, emissive, uv, 1.5), albedo.a) * modColor;
}
